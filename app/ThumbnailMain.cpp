// The file manager's thumbnailer as a program of its own: it loads only what a thumbnail needs (the
// core library and the PNG encoder), no widgets, no sound and no disc libraries.
#include "app/Thumbnail.h"

int main(int argc, char* argv[])
{
    return RunThumbnail(argc - 1, argv + 1);
}
