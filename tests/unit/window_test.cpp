#include <gtest/gtest.h>

#include "app/window.h"

TEST(Window, BrowserArguments) {
  auto plain = browserArguments("/home/u/.config/varlo-app-profile", "http://localhost:8080/login", false);
  ASSERT_EQ(plain.size(), 19u);
  EXPECT_EQ(plain.front(), "--user-data-dir=/home/u/.config/varlo-app-profile");
  EXPECT_EQ(plain.back(), "--app=http://localhost:8080/login");
  EXPECT_EQ(plain[7], "--simulate-outdated-no-au=Tue, 31 Dec 2099 23:59:59 GMT");

  auto kiosk = browserArguments("/p", "http://localhost:9000/login", true);
  ASSERT_EQ(kiosk.size(), 20u);
  EXPECT_EQ(kiosk.front(), "--kiosk");
  EXPECT_EQ(kiosk.back(), "--app=http://localhost:9000/login");
}

TEST(Window, ProfileFolder) {
  EXPECT_EQ(browserProfileFolder("/home/ana", "/tmp"), "/home/ana/.config/varlo-app-profile");
  EXPECT_EQ(browserProfileFolder("", "/var/tmp"), "/var/tmp/varlo-app-profile");
  EXPECT_EQ(browserProfileFolder("", ""), "/tmp/varlo-app-profile");
}
