// Placeholder until the interpreter is written.
int main() { return 1; }
