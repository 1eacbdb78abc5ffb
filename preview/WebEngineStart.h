// How the program's web views draw, settled before the application object
// exists. Call PrepareWebEngine() in main() before QApplication is made, in
// the program and in every test or benchmark that makes a web view.
//
// Qt WebEngine, as shipped, makes a global OpenGL context while the
// application object is built, for sharing with its views, whether or not a
// view is ever made. Without a GPU that loads Mesa's software renderer
// (libLLVM, llvmpipe threads: some 60 MB resident) at every start. And the
// first view of a window switches that window to OpenGL composition, which
// makes X create it anew: it is black until the engine's first frame.
//
// Here the engine composites in software and its module (webengine/) has
// the views drawn by Qt Quick's software renderer: a window keeps its
// ordinary surface, and nothing of OpenGL is loaded until the engine itself
// starts. The pages this program shows (a WAP site, preview pages) need no
// GPU. Nothing here needs the engine or Qt Quick, so the program links
// neither.
#pragma once

void PrepareWebEngine();
