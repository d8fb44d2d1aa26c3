// The entry point of the program.
#include "app/startup.h"

int main(int argc, char** argv) { return BrondelMain(argc, argv); }
