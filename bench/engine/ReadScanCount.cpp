// qm_read_scan_count FILE: reads a saved scan as the window and the scanner do and prints how
// many entries the result holds (the scanned directory counted), for checks of generated files.
#include <exception>
#include <iostream>

#include "ScanFile.h"

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::cerr << "usage: qm_read_scan_count FILE\n";
    return 2;
  }
  try {
    const qm::TSavedScan Saved = qm::ReadScanFile(Argv[1]);
    std::cout << Saved.Result.Entries.size() << '\n';
  } catch (const std::exception& E) {
    std::cerr << E.what() << '\n';
    return 1;
  }
  return 0;
}
