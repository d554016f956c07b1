#include <cstdio>

int main() {
  std::puts("quarrymap2-scan: not built yet");
  return 0;
}
