/*
 * reviru32.h - the PNG format module's face to a host program.
 *
 * A host loads the module (REVIRU32.DLL on Windows, libreviru32.so elsewhere),
 * asks it for its capability record and calls the ten fio operations below.
 * The three records cross the boundary byte for byte; their layouts are fixed
 * and checked by static assertions at the end of this header.
 *
 * Call order a host keeps:
 *   reading:  fioReadHeader -> allocate bytesPerLine * height bytes ->
 *             [fioSetWaitingCallback] -> fioReadDIBImg
 *   saving:   fioSaveHeader -> [fioSetSaveOption] -> [fioSetWaitingCallback] ->
 *             fioSaveDIBImg
 * The pixel block: fioReadDIBImg reads the file's header again and decodes
 * the image that header describes, which is the one fioReadHeader described
 * only while the file stays as it was.
 *   storageGlobalHandle: the block knows its size (GlobalSize, rvMemorySize).
 *     Unless offset + bytesPerLine * height of the header read now fits in it
 *     (a negative offset fits nothing), fioReadDIBImg returns 0 and writes no
 *     byte of the block, reporting no progress, as for a file without image
 *     data. Likewise fioSaveDIBImg returns 0 and writes nothing to the file
 *     when offset + the DIB rows of the fioSaveHeader image do not fit.
 *   storagePointer: the module cannot know how far the block reaches. The
 *     host must not let the file change between fioReadHeader and
 *     fioReadDIBImg (open it so that others may not write, or copy it first):
 *     a file rewritten as a larger image in between would be decoded past the
 *     end of the host's block.
 *
 * Threads: the module has one set of state (the open operation, the progress
 * callback and range, the save header), and every export that touches it
 * holds one module-wide lock for its whole call. Calls from several threads
 * therefore run one after the other, each as if alone. What the lock cannot
 * keep together is a sequence of calls: the callback installed by
 * fioSetWaitingCallback and the header recorded by fioSaveHeader serve the
 * next operation from any thread, so a host that saves, or wants progress,
 * on several threads keeps each sequence under a lock of its own. A call made
 * on the thread that is inside the module (from the WaitingCallback, from a
 * window message handled while the save-options dialog is open, or from the
 * portable build's dialog presenter) re-enters the module: it returns at once
 * with its failure value (0, a null palette, -1 for fioSetSaveOption;
 * fioSetWaitingCallback changes nothing) and the operation under way goes on
 * as if it had not been made. fioGetCap, fioNeedReadOption and
 * fioNeedSaveOption touch no state and may be called at any time.
 *
 * Outside Windows the module also exports a few host services (prefix "rv"):
 * palettes, movable memory blocks, the current cursor and the presenter that
 * shows the save-options dialog. A Linux host needs nothing but this header and
 * the library. Every rv service may be called from any thread, at any time,
 * and from inside the module's calls to the host (the WaitingCallback, the
 * presenter): the palette, memory and cursor services never wait for an
 * export, and rvSetDialogPresenter waits for the export running on another
 * thread (an open dialog, until it closes) and is refused on the thread
 * inside the module. The calls on a dialog (rvDialog*) belong to the
 * presenter call that received it.
 */
#ifndef REVIRU32_H
#define REVIRU32_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#define RV_API __stdcall   /* the callee removes its arguments */
#define RV_CDECL __cdecl
typedef HANDLE RvFile;     /* a Win32 file handle */
typedef HPALETTE RvPalette;
typedef HGLOBAL RvMemory;
#else
#define RV_API
#define RV_CDECL
typedef intptr_t RvFile;   /* a POSIX file descriptor */
typedef uint32_t RvPalette;  /* 0 = no palette */
typedef uint32_t RvMemory;   /* 0 = no block */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ImageHeader (36 bytes): fioReadHeader fills it, fioSaveHeader reads it. */
typedef struct ImageHeader {
    int16_t format;        /*  0: always 1 after fioReadHeader */
    int16_t width;         /*  2: pixels */
    int16_t height;        /*  4: pixels */
    uint16_t bytesPerLine; /*  6: bytes of one DIB row, a multiple of 4 */
    int16_t bitsPerPixel;  /*  8: 1, 4, 8 or 24 */
    int16_t xResolution;   /* 10: dots per inch, 0 = not given */
    int16_t yResolution;   /* 12: dots per inch, 0 = not given */
    uint16_t unused14;     /* 14: never read or written by the module */
    RvPalette palette;     /* 16: the host owns any palette handed out here */
    uint32_t reserved1;    /* 20: 0 */
    uint32_t reserved2;    /* 24: 0 */
    uint16_t reserved3;    /* 28: 0 */
    uint16_t unused30;     /* 30: never read or written by the module */
    uint32_t reserved4;    /* 32: 1 */
} ImageHeader;

enum {
    storageGlobalHandle = 1, /* the block is memoryHandle, locked for the call */
    storagePointer = 3       /* the block is bits */
};

/* ImageBuffer: where the DIB pixel bits lie. The module uses the first
 * 20 bytes (24 on 64-bit hosts, where bits is pointer-sized). */
typedef struct ImageBuffer {
    uint32_t unused0;
    uint16_t storage;       /* storageGlobalHandle or storagePointer */
    uint16_t unused6;
    RvMemory memoryHandle;  /* used when storage is storageGlobalHandle */
    uint32_t unused12;
    void* bits;             /* used when storage is storagePointer */
} ImageBuffer;

/* CapabilityRecord (44 bytes), copied out by fioGetCap. */
typedef struct CapabilityRecord {
    char formatName[4];     /* "PNG" */
    uint32_t value4;        /* 0 */
    uint32_t value8;        /* 1 */
    uint32_t value12;       /* 1 */
    uint32_t value16;       /* 0 */
    uint32_t value20;       /* 1 */
    char moduleName[14];    /* "?reviru32.dll" */
    uint16_t value38;       /* 2 */
    uint32_t value40;       /* 922 */
} CapabilityRecord;

/* The host's progress function: (start, end, current). Its result is ignored. */
typedef int32_t(RV_API* WaitingCallback)(int32_t start, int32_t end, int32_t current);

/* The ten operations, with their export ordinals. The pixel operations take
 * an offset whose low 16 bits are a signed byte count added to the block's
 * address; the upper 16 bits are ignored. */
RvPalette RV_API fioReadPalette(RvFile file);                                     /*  1 */
int32_t RV_API fioReadHeader(RvFile file, ImageHeader* header, int32_t wantPalette); /* 2 */
int32_t RV_API fioSaveHeader(int32_t ignored1, ImageHeader* header, int32_t usePalette,
                             int32_t ignored2);                                    /*  5 */
int32_t RV_API fioNeedSaveOption(void);                                            /*  9 */
int32_t RV_API fioNeedReadOption(void);                                            /* 10 */
int32_t RV_API fioSetSaveOption(void);                                             /* 11 */
int32_t RV_API fioReadDIBImg(RvFile file, ImageBuffer* buffer, int32_t offset);    /* 41 */
int32_t RV_API fioSaveDIBImg(RvFile file, ImageBuffer* buffer, int32_t offset);    /* 42 */
void RV_CDECL fioSetWaitingCallback(WaitingCallback callback);                     /* 43 */
int32_t RV_API fioGetCap(void* record);                                            /* 52 */

#ifndef _WIN32
/* Host services of the portable build. */

/* One palette entry, laid out as the Windows PALETTEENTRY. */
typedef struct RvPaletteEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
} RvPaletteEntry;

/* Palettes: the module keeps the entries; the handle is a 32-bit number.
 * A palette that fioReadHeader or fioReadPalette hands out is the host's to
 * delete. rvGetPaletteEntries copies up to count entries from first on and
 * returns how many it copied (0 for an unknown handle). */
RvPalette rvCreatePalette(const RvPaletteEntry* entries, uint32_t count);
uint32_t rvGetPaletteSize(RvPalette palette);
uint32_t rvGetPaletteEntries(RvPalette palette, uint32_t first, uint32_t count,
                             RvPaletteEntry* out);
int rvDeletePalette(RvPalette palette);

/* Movable memory blocks for storageGlobalHandle. rvLockMemory returns the
 * block's address and counts the lock; rvUnlockMemory takes one back.
 * rvMemorySize is the size the block was allocated with (0 for an unknown
 * handle): the bound of fioReadDIBImg. These services, and the palette ones,
 * may be called from any thread and from inside the module's callbacks. */
RvMemory rvAllocMemory(uint32_t bytes);
void* rvLockMemory(RvMemory memory);
int rvUnlockMemory(RvMemory memory);
uint32_t rvMemoryLockCount(RvMemory memory);
uint32_t rvMemorySize(RvMemory memory);
int rvFreeMemory(RvMemory memory);

/* The cursor the module last made current: rvCursorWait while a pixel
 * operation runs, the host's cursor (rvCursorArrow by default) otherwise.
 * rvCurrentCursor only reads it; an operation puts back the cursor that was
 * current when it began. */
enum { rvCursorArrow = 1, rvCursorWait = 2 };
uint32_t rvCurrentCursor(void);
void rvSetCurrentCursor(uint32_t cursor);

/* The save-options dialog. fioSetSaveOption builds the dialog from its
 * template, lets the module's dialog procedure set up the controls and hands
 * the dialog to the presenter that the host installed. The presenter shows it
 * and acts for the user: it reads the controls, clicks them and ends the dialog
 * with OK or Cancel (a click, a key or the close box). It returns nonzero when
 * it showed the dialog; if the dialog is still open then, the module closes it
 * as the close box would (Cancel). A presenter that returns 0 could not show
 * the dialog, and fioSetSaveOption returns -1, as it does when no presenter is
 * installed. The RvDialog pointer is valid only during the presenter call. */
typedef struct RvDialog RvDialog;
typedef int (*RvDialogPresenter)(RvDialog* dialog, void* context);

/* Installs the presenter (null uninstalls it) with the context that is
 * passed on to it; a dialog is always shown with a presenter and the context
 * installed with it. While another thread runs an export (a dialog is open,
 * say) the call waits until it has returned, so a presenter is never removed
 * under an open dialog. Returns 1 once installed; 0, changing nothing, when
 * called on the thread that is inside the module (from the presenter or the
 * WaitingCallback), where waiting would never end. */
int rvSetDialogPresenter(RvDialogPresenter presenter, void* context);

/* The kinds of control a dialog holds; every one is a button-class control. */
enum {
    rvControlDefaultPushButton = 1, /* clicked by Enter as well */
    rvControlPushButton = 2,
    rvControlCheckBox = 3,          /* toggles when clicked */
    rvControlRadioButton = 4,       /* clicked: checked, the others of its group cleared */
    rvControlGroupBox = 5           /* a frame with a title; takes no clicks */
};

/* One control, in the order of the template. Position and size are in dialog
 * units; startsGroup marks the first control of a group of radio buttons. */
typedef struct RvDialogControl {
    int32_t id;
    int32_t kind;
    const char* text;
    int16_t x, y, width, height;
    int32_t tabStop;
    int32_t startsGroup;
} RvDialogControl;

const char* rvDialogCaption(const RvDialog* dialog);
uint32_t rvDialogControlCount(const RvDialog* dialog);
/* Copies control `index` (0-based) into out; 0 when there is no such control. */
int rvDialogGetControl(const RvDialog* dialog, uint32_t index, RvDialogControl* out);
/* 1 when the check box or radio button `id` is checked, 0 otherwise. */
int rvDialogIsChecked(const RvDialog* dialog, int32_t id);
/* Clicks control `id` as the user would; 0 when there is no such control to
 * click or the dialog has ended. */
int rvDialogClick(RvDialog* dialog, int32_t id);
/* Enter (the default button) or Escape (Cancel); 0 once the dialog has ended. */
enum { rvKeyEnter = 1, rvKeyEscape = 2 };
int rvDialogPressKey(RvDialog* dialog, int32_t key);
/* The close box of the caption (Cancel); 0 once the dialog has ended. */
int rvDialogClose(RvDialog* dialog);
/* Nonzero once the dialog has ended (OK or Cancel taken). */
int rvDialogIsEnded(const RvDialog* dialog);
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The byte layouts are part of the contract. */
#ifdef __cplusplus
#define RV_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define RV_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
RV_STATIC_ASSERT(sizeof(ImageHeader) == 36, "ImageHeader is 36 bytes");
RV_STATIC_ASSERT(offsetof(ImageHeader, format) == 0, "format");
RV_STATIC_ASSERT(offsetof(ImageHeader, width) == 2, "width");
RV_STATIC_ASSERT(offsetof(ImageHeader, height) == 4, "height");
RV_STATIC_ASSERT(offsetof(ImageHeader, bytesPerLine) == 6, "bytesPerLine");
RV_STATIC_ASSERT(offsetof(ImageHeader, bitsPerPixel) == 8, "bitsPerPixel");
RV_STATIC_ASSERT(offsetof(ImageHeader, xResolution) == 10, "xResolution");
RV_STATIC_ASSERT(offsetof(ImageHeader, yResolution) == 12, "yResolution");
RV_STATIC_ASSERT(offsetof(ImageHeader, palette) == 16, "palette");
RV_STATIC_ASSERT(sizeof(RvPalette) == 4, "palette handles are 32 bits");
RV_STATIC_ASSERT(offsetof(ImageHeader, reserved1) == 20, "reserved1");
RV_STATIC_ASSERT(offsetof(ImageHeader, reserved2) == 24, "reserved2");
RV_STATIC_ASSERT(offsetof(ImageHeader, reserved3) == 28, "reserved3");
RV_STATIC_ASSERT(offsetof(ImageHeader, reserved4) == 32, "reserved4");

RV_STATIC_ASSERT(offsetof(ImageBuffer, storage) == 4, "storage");
RV_STATIC_ASSERT(offsetof(ImageBuffer, memoryHandle) == 8, "memoryHandle");
RV_STATIC_ASSERT(sizeof(RvMemory) == 4, "memory handles are 32 bits");
RV_STATIC_ASSERT(offsetof(ImageBuffer, bits) == 16, "bits");
RV_STATIC_ASSERT(sizeof(ImageBuffer) == 16 + sizeof(void*), "ImageBuffer ends with bits");

RV_STATIC_ASSERT(sizeof(CapabilityRecord) == 44, "CapabilityRecord is 44 bytes");
RV_STATIC_ASSERT(offsetof(CapabilityRecord, value4) == 4, "value4");
RV_STATIC_ASSERT(offsetof(CapabilityRecord, value20) == 20, "value20");
RV_STATIC_ASSERT(offsetof(CapabilityRecord, moduleName) == 24, "moduleName");
RV_STATIC_ASSERT(offsetof(CapabilityRecord, value38) == 38, "value38");
RV_STATIC_ASSERT(offsetof(CapabilityRecord, value40) == 40, "value40");
#undef RV_STATIC_ASSERT

#endif /* REVIRU32_H */
