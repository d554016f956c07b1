/*
 * Derives the application title and finishes error messages, both by plain byte comparisons.
 */
#include "ErrorText.h"

namespace qm {

std::string TitleFromProgramName(std::string_view Name) {
  std::string Title(Name.substr(0, Name.find('.')));
  for (size_t I = 1; I < Title.size(); ++I) {
    if (Title[I] >= 'A' && Title[I] <= 'Z') Title[I] = static_cast<char>(Title[I] - 'A' + 'a');
  }
  return Title;
}

std::string ApplicationTitle() {
  return TitleFromProgramName(kProgramName);
}

std::string ErrorBoxText(std::string Message) {
  // "Disk full" gains a stop, "Failed!" does not; the casts keep UTF-8 endings above '.' where
  // char is signed.
  if (!Message.empty() &&
      static_cast<unsigned char>(Message.back()) > static_cast<unsigned char>('.'))
    Message += '.';
  return Message;
}

}  // namespace qm
