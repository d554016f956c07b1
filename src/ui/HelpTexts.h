// The fixed texts of the Help/About page.
#pragma once

#include <QString>

QString EnglishHelpText();
QString SwedishHelpText();
