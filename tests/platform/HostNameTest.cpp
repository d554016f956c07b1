// The machine's name, as the kernel holds it.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "Platform.h"

TEST(HostName, IsTheKernelsNodeName) {
  utsname Names{};
  ASSERT_EQ(uname(&Names), 0);
  EXPECT_EQ(qm::HostName(), std::string(Names.nodename));
  EXPECT_FALSE(qm::HostName().empty());
}
