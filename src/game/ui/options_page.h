#pragma once
// The page of the options menu, shared by every screen that hides its controls while the menu is
// open: 0 closed, 1 main page, 2 settings, 3 control, 4 reset confirmation, 5 about the
// developer, 6 exit confirmation, 999 closed with its "Menu" button hidden (leaving for the town,
// the network play window). menuoptions derives from `options_page` (car_links.h), so
// menuoptions::ind names that static.
#include "game/vehicle/car_links.h"
