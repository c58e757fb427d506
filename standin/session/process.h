// What the session asks of the process, which differs per platform (process.cpp): interrupts
// caught while acts are played, and on Windows standard output and error that pass every byte
// as it is.
#ifndef STANDIN_PROCESS_H
#define STANDIN_PROCESS_H

// Calls handler on SIGINT, SIGTERM and SIGHUP (where the platform has it), once each: the
// next one of a kind has its default effect. A read waiting for input returns when one comes.
void catch_interrupts(void (*handler)(int));

#endif
