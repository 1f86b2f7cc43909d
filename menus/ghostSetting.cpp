/*
 * Flips the saved ghost setting and shows it; the label is read back through bestRuns::ghostsOn(),
 * so it follows what is stored.
 */
#include "menus/ghostSetting.h"

#include "flow/bestRuns.h"
#include "platform/data/PrefsStore.h"

PL_REGISTER(ghostSetting) {
  c.field("label", &ghostSetting::label);
  c.op("toggle", &ghostSetting::toggle);
  c.op("refresh", &ghostSetting::refresh);
}

void ghostSetting::onEnable() { refresh(); }

void ghostSetting::toggle() {
  pl::Prefs::SetInt("ghosts", bestRuns::ghostsOn() ? 0 : 1);
  refresh();
}

void ghostSetting::refresh() {
  if (label) label->text = bestRuns::ghostsOn() ? "ON" : "OFF";
}
