// The window's font: "MS Sans Serif" 8 pt where it exists, the system's sans-serif otherwise.
#pragma once

#include <QFont>

QFont WindowFont();
