// The TrueType rasteriser is compiled into the engine from the stb header (no library to carry):
// this file holds its implementation, built without the project's warnings.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
