// Every name below a directory (links not followed) with a file's contents or a link's target,
// so that a tree can be compared byte for byte before and after an action. Linux.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

inline std::map<std::string, std::string> Snapshot(const std::string& Dir) {
  std::map<std::string, std::string> Seen;
  std::vector<std::string> Todo{""};
  while (!Todo.empty()) {
    const std::string Rel = Todo.back();
    Todo.pop_back();
    DIR* D = opendir((Dir + Rel).c_str());
    if (D == nullptr) continue;
    while (const dirent* E = readdir(D)) {
      const std::string Name = E->d_name;
      if (Name == "." || Name == "..") continue;
      const std::string Path = Dir + Rel + Name;
      struct stat St {};
      lstat(Path.c_str(), &St);
      if (S_ISDIR(St.st_mode)) {
        Seen[Rel + Name + "/"] = "";
        Todo.push_back(Rel + Name + "/");
      } else if (S_ISLNK(St.st_mode)) {
        char Target[4096];
        const ssize_t N = readlink(Path.c_str(), Target, sizeof Target);
        Seen[Rel + Name] = "-> " + std::string(Target, N > 0 ? static_cast<size_t>(N) : 0);
      } else {
        std::ifstream In(Path, std::ios::binary);
        Seen[Rel + Name] = {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
      }
    }
    closedir(D);
  }
  return Seen;
}
