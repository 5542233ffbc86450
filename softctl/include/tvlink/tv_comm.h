/* Byte-stream exports of the software axis controller library (libtvlink.so).
 * The main program calls them in its own thread; every call returns at once. */
#ifndef TVLINK_TV_COMM_H
#define TVLINK_TV_COMM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Allocates and empties the rings, opens the link and starts the controller; 1. */
int tv_comm_open(void);
/* Stops the controller, releases a pending flow-control stop and frees the rings; 1. */
int tv_comm_close(void);
/* Queues one command byte ("@" lines go to the priority ring); 1, never blocks. */
int tv_comm_putc(char c);
/* Queues every byte of a NUL-terminated line, which stays the caller's; 1.
 * A controller whose start the driver refused for a lock another process
 * held starts first, as tv_comm_open starts it, once the driver opens. */
int tv_comm_puts(const char *line);
/* Takes the oldest reply byte (0..255); call only after tv_comm_avail said yes. */
int tv_comm_getc(void);
/* Non-zero while reply bytes wait. */
int tv_comm_avail(void);
/* Non-zero when the library can serve as the controller link. */
int tv_comm_loop(void);

#ifdef __cplusplus
}
#endif

#endif /* TVLINK_TV_COMM_H */
