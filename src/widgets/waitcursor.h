#pragma once

// The application-wide wait cursor for as long as the object lives. On
// release the cursor goes back to the default one, not to whatever was in
// force before.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};
