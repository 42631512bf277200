/*
 * Test program entry point: when started again as a helper process it becomes that process;
 * otherwise it pins the waitless clock, starts databases and runs every test under a QApplication.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/database.h"
#include "platform/ui.h"
#include "tests/support/export_process.h"
#include "tests/support/other_program.h"
#include "tests/support/ticks.h"

int main(int argc, char** argv) {
  // Only returns when not started as the other program, so that process skips everything below.
  fixtures::RunAsOtherProgramIfAsked(argc, argv);
  fixtures::KeepOwnProgramOpen();
  // The test runner draws offscreen; a developer may ask for a real display instead.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const platform::SeamScope clock = UseTheClockWithoutWaits();
  platform::StartDatabases();
  // Comes after the clock and databases are set, so an export process started this way has both.
  fixtures::RunAsExportProcessIfAsked(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  platform::RuntimeReleaseWindows();
  return result;
}
