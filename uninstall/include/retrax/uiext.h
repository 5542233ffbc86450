/* The interface between the uninstaller retrax16 and the extension library
   "UIEXT.DAT" that an installer may leave beside its install log: a shared
   object exporting any of the three entry points below with C linkage.
   Texts: names are 8-bit (Windows-1252), values UTF-16 (NUL-terminated). */
#ifndef RETRAX_UIEXT_H
#define RETRAX_UIEXT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PKRX_INTERFACE_VERSION "2.10"

/* The states passed to PKRX_EnterState. */
#define PKRX_STATE_REMOVAL_BEGINS 900u /* confirmed; the progress dialog was just shown */
#define PKRX_STATE_REMOVAL_DONE 980u   /* every pass ran, the uninstall key is deleted */
#define PKRX_STATE_ABANDONED 999u      /* not confirmed, or a custom run failed */

/* Handed to PKRX_Init once; valid for the whole run. The variable functions
   may be called from any thread. */
typedef struct PkrxRecord {
  const char* version; /* PKRX_INTERFACE_VERSION */
  /* 1 when set; 0 when a pointer is missing. */
  int32_t (*setVariable)(const char* name, const uint16_t* value);
  /* The value, or an empty text for an unknown name (case matters). */
  const uint16_t* (*lookupVariable)(const char* name);
  /* Reserved: takes one argument and returns 0. */
  int32_t (*reserved)(uint32_t argument);
} PkrxRecord;

/* "PKRX_Init": 0 refuses, and the uninstaller ends before it asks anything. */
typedef int32_t (*PkrxInitFunction)(const PkrxRecord* record);
/* "PKRX_EnterState". */
typedef void (*PkrxEnterStateFunction)(uint32_t state);
/* "PKRX_Unload". */
typedef void (*PkrxUnloadFunction)(void);

#ifdef __cplusplus
}
#endif

#endif /* RETRAX_UIEXT_H */
