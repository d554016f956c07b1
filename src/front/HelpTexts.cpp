/*
 * Builds the help text in two languages, each function returning a new string made of
 * kReleaseName, a blank line and one raw string literal. The functions share no state and can be
 * called in any order. The literals are the layout: their line feeds, blank lines and rows of
 * equals signs are returned as typed. Both texts have the same sections in the same order, so a
 * change to one needs its counterpart in the other.
 */
#include "HelpTexts.h"

#include "ProgramNames.h"

namespace qm {

// One paragraph per line: the memo wraps them at its width.

std::string EnglishHelpText() {
  // The name becomes a std::string first so that + appends the literal to it. The literal starts
  // with two line feeds, which end the name's line and leave one blank, and it stops after the
  // last exclamation mark without a line feed. Indenting its lines would put the spaces into the
  // text, and a backslash would stay a backslash. A closing parenthesis directly followed by a
  // double quote would end the literal early; the button's name can stand in parentheses because
  // there the quote comes first.
  return std::string(kReleaseName) + R"(

Quarrymap shows what actually takes the space on your disk, so that you know where cleaning up pays off.

Explanation
===========

Type a drive or directory, or pick one from the list, on the Search page and press Enter (or click "Get quarrymap!") to start the scan. When the scan is done, the results are on the List and Treeview pages.

The List page shows the largest directories and files, largest first. The size of a directory includes all the files and subdirectories below it.

The Treeview page shows the chosen directory on the first row, its subdirectories and files on the second row, their subdirectories and files on the third, and so on, each as wide as its share of the space. Areas in the background colour stand for a file in the row above, or for files too small to be shown.

The buttons "+" and "-" zoom the treeview horizontally. The full path and size of the entry under the mouse appear in the status row. A double-click on a file or directory, in the list or in the treeview, opens it with the desktop's default application, or in the file manager.


Settings
========

On the Settings page you set how many entries the List and Treeview pages show. Larger numbers make sorting and filling the pages slower.

A click on a colour field lets you change that colour of the treeview.


Some background info
====================

The size that the file manager shows in a folder's properties differs from the result of Quarrymap. Quarrymap comes closer to the space that the files really take on the disk.

That is not as simple as it sounds: file systems store files differently depending mainly, but not only, on their size, and NTFS, FAT and the file systems of Linux differ from each other. Quarrymap rounds every file up to whole clusters of its volume and also counts the space that every directory takes itself.


License & Warnings
==================

Quarrymap may be copied and used without payment. It comes without any responsibility for what happens when it runs: you use it at your own risk.

Do not delete large directories, such as the operating system's own (/usr, /var, /boot and the like), without knowing what they are. To remove a program, use its uninstaller or your package manager rather than deleting its directory.

Quarrymap itself needs no installation and can be removed without any precautions.

Happy hard drive cleaning!)";
}

// Follows the English text paragraph by paragraph. The page names and the button's caption stay in
// English, spelled as in the other text, so renaming one means changing both functions.
std::string SwedishHelpText() {
  // The heading underlines are counted in characters, not bytes: "Förklaring" has ten letters and
  // ten equals signs but takes eleven bytes in UTF-8. The literal has no u8 prefix, so the
  // compiler's execution character set must be UTF-8 for the string to be what the header
  // promises.
  return std::string(kReleaseName) + R"(

Quarrymap visar vad som faktiskt tar upp platsen på din disk, så att du vet var det lönar sig att städa.

Förklaring
==========

Skriv in en enhet eller katalog på sidan Search, eller välj en i listan, och tryck på Enter (eller klicka på "Get quarrymap!") för att starta genomsökningen. När den är klar finns resultatet på sidorna List och Treeview.

Sidan List visar de största katalogerna och filerna, den största först. En katalogs storlek omfattar alla filer och underkataloger som ligger under den.

Sidan Treeview visar den valda katalogen på första raden, dess underkataloger och filer på andra raden, deras underkataloger och filer på tredje, och så vidare, var och en lika bred som sin andel av utrymmet. Ytor i bakgrundsfärgen står för en fil i raden ovanför, eller för filer som är för små för att visas.

Knapparna "+" och "-" zoomar trädvyn i sidled. Den fullständiga sökvägen och storleken för det som ligger under muspekaren visas i statusraden. Ett dubbelklick på en fil eller katalog, i listan eller i trädvyn, öppnar den med skrivbordets standardprogram, eller i filhanteraren.


Inställningar
=============

På sidan Settings ställer du in hur många poster sidorna List och Treeview visar. Större tal gör sorteringen och fyllningen av sidorna långsammare.

Ett klick på ett färgfält låter dig ändra den färgen i trädvyn.


Bakgrundsinformation
====================

Storleken som filhanteraren visar i en mapps egenskaper skiljer sig från resultatet i Quarrymap. Quarrymap kommer närmare det utrymme som filerna verkligen tar på disken.

Det är inte så enkelt som det låter: filsystem lagrar filer på olika sätt beroende främst, men inte enbart, på deras storlek, och NTFS, FAT och Linux-filsystemen skiljer sig från varandra. Quarrymap avrundar varje fil uppåt till hela kluster på dess volym och räknar också med det utrymme som varje katalog själv tar upp.


Licens & Varningar
==================

Quarrymap får kopieras och användas utan betalning. Programmet levereras utan något ansvar för vad som händer när det körs: du använder det på egen risk.

Radera inte stora kataloger, till exempel operativsystemets egna (/usr, /var, /boot och liknande), utan att veta vad de är. Ta bort ett program med dess avinstallationsprogram eller med pakethanteraren, i stället för att radera dess katalog.

Quarrymap behöver ingen installation och kan tas bort utan några försiktighetsåtgärder.

Ha det så kul, och lycka till med hårddiskstädningen!)";
}

}  // namespace qm
