// The front-end library's entry point: its operations for the executable (app/FrontEnd.h).
#include "app/ArtFiles.h"
#include "app/FrontEnd.h"
#include "app/Screenshot.h"
#include "app/Window.h"

extern "C" const pl::app::FrontEndApi* pocketleap_front_end() {
  static const pl::app::FrontEndApi api{
      pl::app::kFrontEndVersion,
      &pl::app::runWindow,
      &pl::app::runScreenshot,
      &pl::app::runExportArt,
      &pl::app::saveScreenshot,
  };
  return &api;
}
