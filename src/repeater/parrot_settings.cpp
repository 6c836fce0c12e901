#include "repeater/parrot_settings.h"

void frmSettings::build() {}

void frmSettings::onLoad() {}
