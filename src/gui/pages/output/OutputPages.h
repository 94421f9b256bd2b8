#pragma once
// The rows of the program's page table for the three output pages.
#include "ui/TabDialog.h"

PageEntry AudioRouterPageEntry(); // "Channel Config"
PageEntry OutputEQPageEntry();    // "Equalizing Output"
PageEntry OutputGroupPageEntry(); // "Output Group"
