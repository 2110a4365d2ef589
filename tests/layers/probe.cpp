// Includes the one header named by PROBE_HEADER, compiled as a file of one layer would be, to
// show whether that layer may see the header.
#include PROBE_HEADER
