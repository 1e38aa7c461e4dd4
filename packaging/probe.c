/* Never shipped: linked with the libraries the program opens on first use,
   so that dpkg-shlibdeps can name the packages that provide them. */
int main(void) { return 0; }
