// On the offscreen platform the kit keeps the platform's own notices (window
// operations it cannot do, a missing runtime folder) from the user's terminal;
// every other message still reaches it.
#include <QtGlobal>
#include <gtest/gtest.h>

#include <string>

namespace tervalix {
namespace {

// What the kit lets through to standard error when Qt warns with `message`.
std::string printed_for(const char* message) {
  testing::internal::CaptureStderr();
  qWarning("%s", message);
  return testing::internal::GetCapturedStderr();
}

TEST(Kit, OffscreenPlatformNoticesAreKeptFromTheUserRealWarningsAreNot) {
  for (const char* notice : {"This plugin does not support raise()", "This plugin does not support propagateSizeHints()",
                             "This plugin does not support setParent!",
                             "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-razevir'"}) {
    EXPECT_EQ(printed_for(notice), "") << notice;
  }
  for (const char* warning : {"QFile::open: razevir_pulses.dat is not readable",
                              "Qt plugin does not support this razevir file",
                              "QStandardPaths: wrong permissions on runtime directory /tmp/runtime-razevir"}) {
    EXPECT_NE(printed_for(warning).find(warning), std::string::npos) << warning;
  }
}

}  // namespace
}  // namespace tervalix
