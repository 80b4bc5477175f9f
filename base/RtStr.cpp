// Filled in by the string work.
