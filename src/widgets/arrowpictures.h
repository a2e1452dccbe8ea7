#pragma once

class QIcon;

// The pictures of the page buttons: a red arrow on a 16 x 16 square, drawn
// at every device pixel ratio so that it stays sharp on dense screens. The
// disabled look is the style's greyed form of the same picture.
QIcon LeftArrowPicture();
QIcon RightArrowPicture();
