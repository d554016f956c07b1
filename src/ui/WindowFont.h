// The window's fonts: "MS Sans Serif" 8 pt (11 px) and, for the help texts, "Courier New" 16 px
// where they are installed, else the system's sans-serif and monospace in those sizes. Each is
// checked to draw real glyphs: without a usable font the offscreen platform paints boxes.
#pragma once

#include <QFont>

QFont WindowFont();
QFont HelpFont();
