// Placeholder until the terminal backends land.
int main() { return 0; }
