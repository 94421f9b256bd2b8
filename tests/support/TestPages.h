#pragma once
// The program's tabs as tests start them: every layout of the page table, and
// only the pages a test puts in.
#include "pages/table/ProgramPages.h"

// The program's page table with every page left out (the layouts alone).
inline PageTable PlainProgramPages() {
    PageTable pages = ProgramPages();
    for (PageEntry& entry : pages)
        entry.factory = {};
    return pages;
}
