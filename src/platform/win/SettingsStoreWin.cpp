// The settings store on the registry of the current user (HKEY_CURRENT_USER).
#include "SettingsStore.h"

#include "Win32.h"

#include <cstring>
#include <string>

namespace qm {

struct SettingsStore::Impl {
  HKEY Key = nullptr;
  std::string Sub;        // the open key's path below HKEY_CURRENT_USER
  bool KeepCopy = false;  // copy the key's values aside before the next write changes one

  void CopyAside();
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

bool HoldsDword(HKEY Key, const std::string& Name, DWORD Value) {
  DWORD Type = 0;
  DWORD Data = 0;
  DWORD Size = sizeof(Data);
  return RegQueryValueExA(Key, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(&Data),
                          &Size) == ERROR_SUCCESS &&
         Type == REG_DWORD && Size == sizeof(Data) && Data == Value;
}

}  // namespace

// Copies every value of the open key into a new sibling key, Quarrymap2.bad, or
// Quarrymap2.bad.1, .2 ... when that name is taken: an earlier copy is never overwritten.
void SettingsStore::Impl::CopyAside() {
  for (int N = 0; N < 1000; ++N) {
    const std::string Name = Sub + ".bad" + (N == 0 ? "" : "." + std::to_string(N));
    HKEY Copy = nullptr;
    DWORD Disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &Copy, &Disposition) != ERROR_SUCCESS)
      return;
    const bool Fresh = Disposition == REG_CREATED_NEW_KEY;
    if (Fresh) RegCopyTreeA(Key, nullptr, Copy);
    RegCloseKey(Copy);
    if (Fresh) return;
  }
}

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
  impl_->Sub = Sub;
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

bool SettingsStore::ValueExists(const std::string& Name) {
  return impl_->Key != nullptr && RegQueryValueExA(impl_->Key, Name.c_str(), nullptr, nullptr,
                                                   nullptr, nullptr) == ERROR_SUCCESS;
}

void SettingsStore::WriteInteger(const std::string& Name, int32_t Value) {
  const auto Data = static_cast<DWORD>(Value);
  if (impl_->Key != nullptr && impl_->KeepCopy && !HoldsDword(impl_->Key, Name, Data)) {
    impl_->CopyAside();
    impl_->KeepCopy = false;
  }
  if (impl_->Key == nullptr ||
      RegSetValueExA(impl_->Key, Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Data),
                     sizeof(Data)) != ERROR_SUCCESS)
    throw SettingsError(Message("Failed to set data", Name));
}

void SettingsStore::KeepCopyBeforeWriting() {
  impl_->KeepCopy = true;
}

void SettingsStore::CloseKey() {
  if (impl_ && impl_->Key != nullptr) {
    RegCloseKey(impl_->Key);
    impl_->Key = nullptr;
  }
}

}  // namespace qm
