// The global window references: one per window, set once at start-up in
// creation order and never changed. Only the shell's own code uses them;
// windows get what they need through their constructors.
#pragma once

class TForm1;
class TSplashF;
class TLinkF;
class TImageF;
class TImageWidthF;
class TImageLinkF;
class TRunLineF;
class TAboutF;
class TFinishF;
class TNickF;
class TOptionsF;

extern TSplashF *SplashF;
extern TForm1 *Form1;
extern TLinkF *LinkF;
extern TImageF *ImageF;
extern TImageWidthF *ImageWidthF;
extern TImageLinkF *ImageLinkF;
extern TRunLineF *RunLineF;
extern TAboutF *AboutF;
extern TFinishF *FinishF;
extern TNickF *NickF;
extern TOptionsF *OptionsF;
