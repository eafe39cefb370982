// A program that does nothing, linked as zelmor-replay is, to the shared
// libraries it is linked to (bench/CMakeLists.txt keeps every one of them
// needed): its start and end are what the dynamic loader, the libraries'
// start-up and the kernel's exec and exit cost zelmor-replay before its
// main and after it, the floor of its run as a process beside /bin/true.
int main() { return 0; }
