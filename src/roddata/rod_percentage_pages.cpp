#include "roddata/rod_percentage_pages.h"

// Placeholder until the rod percentage pages land.
void showRodPercentageTables(Console&) {}
