// The settings store on the registry of the current user (HKEY_CURRENT_USER).
#include "SettingsStore.h"

#include "Win32.h"

#include <cstring>

namespace qm {

struct SettingsStore::Impl {
  HKEY Key = nullptr;
};

namespace {

std::string Message(const char* Format, const std::string& Name) {
  return std::string(Format) + " for '" + Name + "'";
}

// A leading backslash means "from the root"; the registry wants the path without it.
std::string SubKey(const std::string& KeyPath) {
  std::string Sub = KeyPath;
  if (!Sub.empty() && Sub.front() == '\\') Sub.erase(0, 1);
  if (!Sub.empty() && Sub.back() == '\\') Sub.pop_back();
  return Sub;
}

}  // namespace

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() {
  CloseKey();
}

bool SettingsStore::OpenKey(const std::string& KeyPath, bool CanCreate) {
  CloseKey();
  const std::string Sub = SubKey(KeyPath);
  HKEY Key = nullptr;
  LONG Result = 0;
  if (CanCreate) {
    DWORD Disposition = 0;
    Result = RegCreateKeyExA(HKEY_CURRENT_USER, Sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &Key, &Disposition);
  } else {
    Result = RegOpenKeyExA(HKEY_CURRENT_USER, Sub.c_str(), 0, KEY_ALL_ACCESS, &Key);
  }
  if (Result != ERROR_SUCCESS) return false;
  impl_->Key = Key;
  return true;
}

int32_t SettingsStore::ReadInteger(const std::string& Name) {
  const std::string Failed = Message("Failed to get data", Name);
  if (impl_->Key == nullptr) throw SettingsError(Failed);
  // Type and size first: data is only read once it is known to fit.
  DWORD Type = 0;
  DWORD Size = 0;
  if (RegQueryValueExA(impl_->Key, Name.c_str(), nullptr, &Type, nullptr, &Size) != ERROR_SUCCESS ||
      Size > sizeof(DWORD))
    throw SettingsError(Failed);
  if (Type != REG_DWORD) throw SettingsError(Message("Invalid data type", Name));
  BYTE Data[sizeof(DWORD)] = {};
  Size = sizeof(Data);
  if (RegQueryValueExA(impl_->Key, Name.c_str(), nullptr, &Type, Data, &Size) != ERROR_SUCCESS)
    throw SettingsError(Failed);
  if (Type != REG_DWORD) throw SettingsError(Message("Invalid data type", Name));
  uint32_t Value = 0;
  std::memcpy(&Value, Data, sizeof(Value));
  return static_cast<int32_t>(Value);
}

void SettingsStore::WriteInteger(const std::string& Name, int32_t Value) {
  const auto Data = static_cast<DWORD>(Value);
  if (impl_->Key == nullptr ||
      RegSetValueExA(impl_->Key, Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Data),
                     sizeof(Data)) != ERROR_SUCCESS)
    throw SettingsError(Message("Failed to set data", Name));
}

// Not done on Windows yet: a copy of the key would need a place of its own in the registry.
void SettingsStore::KeepCopyBeforeWriting() {}

void SettingsStore::CloseKey() {
  if (impl_ && impl_->Key != nullptr) {
    RegCloseKey(impl_->Key);
    impl_->Key = nullptr;
  }
}

}  // namespace qm
