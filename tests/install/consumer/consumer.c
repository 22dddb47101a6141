/* A host that links the installed module: it saves a 2 x 2 image to the file
 * it is given and prints the interlace method that the module chose, which
 * comes from the profile beside the module's own file. */
#include <fcntl.h>
#include <reviru32.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    CapabilityRecord capability;
    fioGetCap(&capability);
    if (memcmp(capability.formatName, "PNG", 4) != 0) return 3;

    ImageHeader header;
    memset(&header, 0, sizeof header);
    header.format = 1;
    header.width = 2;
    header.height = 2;
    header.bytesPerLine = 8;
    header.bitsPerPixel = 24;
    header.reserved4 = 1;
    fioSaveHeader(0, &header, 0, 0);
    unsigned char bits[16] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};
    ImageBuffer buffer;
    memset(&buffer, 0, sizeof buffer);
    buffer.storage = storagePointer;
    buffer.bits = bits;
    int fd = open(argv[1], O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 4;
    int32_t saved = fioSaveDIBImg(fd, &buffer, 0);
    close(fd);
    if (!saved) return 5;

    unsigned char png[29];
    FILE* file = fopen(argv[1], "rb");
    if (file == NULL || fread(png, 1, sizeof png, file) != sizeof png) return 6;
    fclose(file);
    printf("interlace %d\n", png[28]); /* the last byte of IHDR */
    return 0;
}
