// The per-user settings store: a key of named 32-bit integer values below the user's root
// (HKEY_CURRENT_USER on Windows; a REGEDIT4 file in the user's configuration folder on Linux).
// Used like a registry accessor: create, open a key, read or write, release.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace qm {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsStore {
 public:
  SettingsStore();
  ~SettingsStore();  // closes a key that is still open
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // KeyPath like "\\Software\\Quarrymap2", from the user's root. Returns whether it opened;
  // failures to open or create are silent.
  bool OpenKey(const std::string& KeyPath, bool CanCreate);
  // Throws SettingsError "Failed to get data for '%s'" (missing, or data longer than 4 bytes)
  // or "Invalid data type for '%s'" (4 bytes or fewer, not a dword).
  int32_t ReadInteger(const std::string& Name);
  // Whether the open key holds a value Name, of any type: a value added in a later version is
  // read only where it was stored.
  bool ValueExists(const std::string& Name);
  // Stores a dword; throws SettingsError "Failed to set data for '%s'".
  void WriteInteger(const std::string& Name, int32_t Value);
  // The next write that changes what is stored first keeps a copy of it as it was (on Linux
  // the file, beside it as registry.reg.bad, .bad.1 ...). For a caller whose read failed: the
  // values it could not read would otherwise be replaced by its defaults and lost.
  void KeepCopyBeforeWriting();
  void CloseKey();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
