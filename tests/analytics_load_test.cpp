// The load tool's command line: it must only ever talk to a server on this machine.
#define PL_ANALYTICS_LOAD_NO_MAIN
#include "tools/analytics_load.cpp"

#include <gtest/gtest.h>

namespace {

using pl::load::isLoopbackUrl;
using pl::load::parseLoadOptions;

struct UrlCase {
  const char* name;
  const char* url;
  bool loopback;
};

class LoadUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(LoadUrlTest, OnlyLoopbackHostsPass) {
  const auto& c = GetParam();
  EXPECT_EQ(isLoopbackUrl(c.url), c.loopback) << c.url;
  std::string why;
  const auto options = parseLoadOptions({"--url", c.url}, why);
  EXPECT_EQ(options.has_value(), c.loopback) << c.url;
  if (!c.loopback) {
    EXPECT_NE(why.find("loopback"), std::string::npos) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LoadUrlTest,
    ::testing::Values(UrlCase{"DefaultPort", "http://127.0.0.1:18123/", true},
                      UrlCase{"OtherLoopbackAddress", "http://127.3.4.5:8123/?database=game", true},
                      UrlCase{"Localhost", "http://localhost:8123", true},
                      UrlCase{"LocalhostUpperCase", "HTTP://LOCALHOST:8123/", true},
                      UrlCase{"Ipv6Loopback", "http://[::1]:8123/", true},
                      UrlCase{"HttpsLoopback", "https://127.0.0.1/", true},
                      UrlCase{"RemoteName", "http://clickhouse.example.com:8123/", false},
                      UrlCase{"PrivateAddress", "http://10.0.0.5:8123/", false},
                      UrlCase{"AllInterfaces", "http://0.0.0.0:8123/", false},
                      UrlCase{"LoopbackAsUserInfo", "http://127.0.0.1@example.com/", false},
                      UrlCase{"LoopbackAsSubdomain", "http://127.0.0.1.example.com/", false},
                      UrlCase{"LocalhostAsSubdomain", "http://localhost.example.com/", false},
                      UrlCase{"ThreeOctets", "http://127.0.1:8123/", false},
                      UrlCase{"OctetTooLarge", "http://127.0.0.256/", false},
                      UrlCase{"PortNotANumber", "http://127.0.0.1:80x/", false},
                      UrlCase{"EmptyPort", "http://127.0.0.1:/", false},
                      UrlCase{"OtherIpv6", "http://[2001:db8::1]:8123/", false},
                      UrlCase{"OtherScheme", "ftp://127.0.0.1/", false},
                      UrlCase{"NoScheme", "127.0.0.1:8123", false},
                      UrlCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgsCase {
  const char* name;
  std::vector<std::string> args;
  bool ok;
};

class LoadArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(LoadArgsTest, BoundsAreChecked) {
  std::string why;
  const auto options = parseLoadOptions(GetParam().args, why);
  EXPECT_EQ(options.has_value(), GetParam().ok) << why;
  if (!GetParam().ok) {
    EXPECT_FALSE(why.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, LoadArgsTest,
    ::testing::Values(ArgsCase{"Defaults", {}, true},
                      ArgsCase{"AllBounds", {"--players", "10000", "--events", "20", "--seconds", "90"}, true},
                      ArgsCase{"ZeroPlayers", {"--players", "0"}, false},
                      ArgsCase{"TooManySeconds", {"--seconds", "100000"}, false},
                      ArgsCase{"NegativeEvents", {"--events", "-3"}, false},
                      ArgsCase{"TrailingText", {"--events", "20x"}, false},
                      ArgsCase{"MissingValue", {"--players"}, false},
                      ArgsCase{"UnknownOption", {"--host", "127.0.0.1"}, false},
                      ArgsCase{"DriversAndProcesses", {"--drivers", "4", "--processes", "3"}, true},
                      ArgsCase{"NoDrivers", {"--drivers", "0"}, false},
                      ArgsCase{"TooManyProcesses", {"--processes", "65"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadOptions, BatchDefaultsToOneRequestPerPlayer) {
  std::string why;
  auto o = parseLoadOptions({"--events", "30"}, why);
  ASSERT_TRUE(o) << why;
  EXPECT_EQ(o->batch, 30);
  o = parseLoadOptions({"--events", "30", "--batch", "7"}, why);
  ASSERT_TRUE(o) << why;
  EXPECT_EQ(o->batch, 7);
}

}  // namespace

namespace {
TEST(LoadSteadyOptions, IntervalRateAndTableAreReadAndCheckedAndTheBatchDefaultsTo50) {
  std::string why;
  const auto o = parseLoadOptions({"--interval", "2", "--rate", "0.8", "--table", "events_buffer"}, why);
  ASSERT_TRUE(o) << why;
  EXPECT_DOUBLE_EQ(o->interval, 2.0);
  EXPECT_DOUBLE_EQ(o->rate, 0.8);
  EXPECT_EQ(o->table, "events_buffer");
  EXPECT_EQ(o->batch, 50);
  EXPECT_EQ(o->drivers, 8);
  EXPECT_EQ(o->processes, 0);  // as many as the open-file limit needs
  EXPECT_EQ(parseLoadOptions({}, why)->table, "events_buffer");  // where the game sends by default
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--interval", "0"}, {"--interval", "2s"}, {"--rate", "-1"}, {"--interval"},
           {"--table", "events; DROP TABLE events"}, {"--table", ""}}) {
    why.clear();
    EXPECT_FALSE(parseLoadOptions(bad, why)) << bad[0];
    EXPECT_FALSE(why.empty());
  }
}
}  // namespace
