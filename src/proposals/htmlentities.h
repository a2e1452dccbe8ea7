#pragma once

// The name of the character's HTML entity ("agrave" for à, "amp" for "&"),
// or null when HTML names none for it. The names are HTML 4's: the set that
// every browser and every later HTML knows.
const char* HtmlEntityName(char16_t ch);
