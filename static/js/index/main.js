// Entry point of the main page scripts.
import { initEntry } from './entry.js';
import { initSorting } from './sorting.js';
import { initFilters } from './filters.js';
import { initWindows } from './windows.js';

initEntry();
initSorting();
initFilters();
initWindows();
