// The TrueType files of the GL text, as uuencoded line tables: a "begin"
// line with mode and file name, the data lines, a "`" line, "end" and a null
// pointer. The sources are generated at build time from the installed
// Liberation fonts.
#ifndef RT_FONT_TABLES_H
#define RT_FONT_TABLES_H

extern const char* const RtFontTableLiberationSansRegular[];
extern const char* const RtFontTableLiberationSansBold[];
extern const char* const RtFontTableLiberationSansItalic[];
extern const char* const RtFontTableLiberationSansBoldItalic[];
extern const char* const RtFontTableLiberationMonoRegular[];
extern const char* const RtFontTableLiberationMonoBold[];
extern const char* const RtFontTableLiberationMonoItalic[];
extern const char* const RtFontTableLiberationMonoBoldItalic[];

#endif
