// A program that does nothing, linked as zelmor-replay is (bench/CMakeLists.txt
// gives it the same libraries and link options): whole, as a static program,
// where zelmor-replay is, else to the same shared libraries, every one of them
// kept needed. Its start and end are what the kernel's exec and exit, the
// loader's work if any and the libraries' start-up cost zelmor-replay before
// its main and after it: the floor of its run as a process beside /bin/true.
int main() { return 0; }
