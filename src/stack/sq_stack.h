/* sq_stack.h -- a sequential stack of 32-bit integers in a fixed array.
 *
 * A stack is one plain record: an array of StackCapacity slots and a count.
 * Nothing is allocated; whoever holds a record calls InitStack on it before
 * anything else. InitStack, Push and Pop take the record by reference and
 * change it; GetTop and GetAll take a copy and can never change the caller's
 * stack. */

#ifndef SQ_STACK_H
#define SQ_STACK_H

#include <stdint.h>

/* The element type. */
typedef int32_t datatype;

/* Number of slots in a stack (indices 0 to StackCapacity - 1). */
const int StackCapacity = 100;

/* What Pop and GetTop give when the stack holds nothing. It is an ordinary
 * value too: a stored -99999 cannot be told apart from it. */
const int EmptyStackValue = -99999;

/* Slot 0 holds the bottom (oldest) element and slot top - 1 the top (newest)
 * one. top is the number of elements held, which is also the index of the
 * next free slot. Slots at top and above keep whatever they held before. */
struct SqStack {
    datatype data[StackCapacity];
    int top;
};

/* Empty the stack by setting its count to 0; the slots are left as they are.
 * Call it first on a new record, and at any time to empty the stack. */
void InitStack(SqStack &stack);

/* Store 'data' on top of the stack. Returns 1 when it was stored, or 0 when
 * the stack already holds StackCapacity elements, in which case nothing
 * changes. */
int Push(SqStack &stack, int data);

/* Remove the top element and return it, or return EmptyStackValue and change
 * nothing when the stack is empty. The slot keeps its value. */
int Pop(SqStack &stack);

/* Return the top element, leaving it in place, or EmptyStackValue when the
 * stack is empty. Works on a copy, so the caller's stack never changes. */
int GetTop(SqStack stack);

/* Write the listing of the stack through the console's output (output.h),
 * from the top (newest) element down to the bottom (oldest), followed by an
 * empty line; for an empty stack, a warning line and an empty line. Works on
 * a copy, so the caller's stack never changes. */
void GetAll(SqStack stack);

#endif
