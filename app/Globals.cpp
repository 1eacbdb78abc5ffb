/*
 * Defines the shared window pointers, null until start-up assigns them; earlier code must not
 * dereference them.
 */
#include "app/Globals.h"

TSplashF *SplashF = nullptr;
TForm1 *Form1 = nullptr;
TLinkF *LinkF = nullptr;
TImageF *ImageF = nullptr;
TImageWidthF *ImageWidthF = nullptr;
TImageLinkF *ImageLinkF = nullptr;
TRunLineF *RunLineF = nullptr;
TAboutF *AboutF = nullptr;
TFinishF *FinishF = nullptr;
TNickF *NickF = nullptr;
TOptionsF *OptionsF = nullptr;
