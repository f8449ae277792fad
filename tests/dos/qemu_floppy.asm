; A boot floppy for the check on a PC with a real BIOS: it loads VANTREL3.COM
; (incbin COM, given as -DCOM="path") at 1000:0100h behind a PSP and runs it
; with CR0.EM set, so that any coprocessor instruction traps to INT 7, which
; records where it came from. It answers the DOS calls the show makes (INT 21h
; 25h and 35h, INT 20h) and nothing else. The host reads what happened in the
; record at 0000:0600h:
;   +0  word  state: 1 waiting for the key, 2 the show runs, 3 it returned,
;             4 a coprocessor instruction trapped, 5 an unknown DOS call
;   +2  word  the keyboard port (60h) as the show found it
;   +4  dword where the coprocessor instruction was (offset, segment)
;   +8  word  AX of the unknown DOS call
;   +10 word  calls of INT 21h 25h, +12 of 35h
; and at 0000:0700h text memory (4000 bytes), at 0000:1700h the vectors and
; the BIOS data area (0000-04FFh), both as the show found them.
        bits    16
        org     7C00h

RECORD          equ     0600h
STATE           equ     RECORD
PORT_AT_START   equ     RECORD + 2
TRAP_AT         equ     RECORD + 4
UNKNOWN_CALL    equ     RECORD + 8
SET_CALLS       equ     RECORD + 10
GET_CALLS       equ     RECORD + 12
TEXT_BEFORE     equ     0700h
LOW_BEFORE      equ     1700h
PROGRAM_SEGMENT equ     1000h
SECTORS         equ     18              ; per track, 1.44 MB
START_ATTRIBUTE equ     9Eh             ; as the DOSBox check gives it
START_LOCKS     equ     50h

boot:
        cli
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, 7C00h
        sti
        cld
        mov     [drive], dl
        ; The rest of this file, then the program, one sector at a time.
        mov     bx, 7E00h
        mov     ax, 1
        mov     cx, loader_sectors
        call    read_sectors
        mov     ax, PROGRAM_SEGMENT
        mov     es, ax
        mov     bx, 100h
        mov     ax, program_lba
        mov     cx, program_sectors
        call    read_sectors
        jmp     0:main

; read_sectors: CX sectors from LBA AX to ES:BX, one at a time.
read_sectors:
        push    ax
        push    cx
        xor     dx, dx
        mov     cx, SECTORS
        div     cx                      ; AX track*2+head, DX sector-1
        mov     cl, dl
        inc     cl
        mov     dh, al
        and     dh, 1                   ; head
        shr     ax, 1
        mov     ch, al                  ; cylinder
        mov     dl, [drive]
        mov     si, 3                   ; tries
.try:   mov     ax, 0201h
        int     13h
        jnc     .done
        xor     ax, ax
        int     13h
        dec     si
        jnz     .try
        jmp     $                       ; unreadable: the host's wait runs out
.done:  pop     cx
        pop     ax
        add     bx, 512
        inc     ax
        loop    read_sectors
        ret

drive:  db      0

        times   510 - ($ - $$) db 0
        dw      0AA55h

main:
        xor     ax, ax
        mov     es, ax
        mov     di, RECORD
        mov     cx, 128
        rep stosw
        ; No coprocessor: every x87 instruction traps (EM on, MP off).
        mov     eax, cr0
        or      al, 4
        and     al, ~2
        mov     cr0, eax
        cli
        mov     word [7 * 4], trap_x87
        mov     word [7 * 4 + 2], 0
        mov     word [20h * 4], program_end
        mov     word [20h * 4 + 2], 0
        mov     word [21h * 4], dos_call
        mov     word [21h * 4 + 2], 0
        sti

        ; As the DOS check does: the key that starts the show, its release,
        ; the attribute under the cursor and two locks.
        mov     word [STATE], 1
        xor     ah, ah
        int     16h
.release:
        in      al, 60h
        test    al, 80h
        jz      .release
        in      al, 60h
        mov     [PORT_AT_START], al
        mov     ah, 3
        xor     bh, bh
        int     10h                     ; DH row, DL column
        mov     al, 80
        mul     dh
        xor     dh, dh
        add     ax, dx
        shl     ax, 1
        inc     ax
        mov     di, ax
        mov     ax, 0B800h
        mov     es, ax
        mov     byte [es:di], START_ATTRIBUTE
        mov     byte [417h], START_LOCKS
        ; What the show finds.
        push    ds
        mov     ax, 0B800h
        mov     ds, ax
        xor     ax, ax
        mov     es, ax
        xor     si, si
        mov     di, TEXT_BEFORE
        mov     cx, 2000
        rep movsw
        xor     ax, ax
        mov     ds, ax
        mov     si, 0
        mov     di, LOW_BEFORE
        mov     cx, 500h / 2
        rep movsw
        pop     ds

        ; The PSP: INT 20h at 0, the top of memory at 2, an empty tail.
        mov     ax, PROGRAM_SEGMENT
        mov     es, ax
        xor     di, di
        mov     cx, 80h
        xor     ax, ax
        rep stosw
        mov     word [es:0], 20CDh
        int     12h                     ; memory in KB
        shl     ax, 6
        mov     [es:2], ax
        mov     byte [es:80h], 0
        mov     byte [es:81h], 0Dh
        mov     word [STATE], 2
        cli
        mov     ax, PROGRAM_SEGMENT
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, 0FFFEh
        sti
        push    word 0                  ; a RET ends it as INT 20h does
        jmp     PROGRAM_SEGMENT:100h

; INT 20h: the show is over; what it left stays for the host to read.
program_end:
        xor     ax, ax
        mov     ds, ax
        mov     word [STATE], 3
halt:   sti
        hlt
        jmp     halt

; INT 7 with CR0.EM set: a coprocessor instruction at the return address.
trap_x87:
        xor     ax, ax
        mov     ds, ax
        mov     bp, sp
        mov     ax, [ss:bp]
        mov     [TRAP_AT], ax
        mov     ax, [ss:bp + 2]
        mov     [TRAP_AT + 2], ax
        mov     word [STATE], 4
        jmp     halt

; INT 21h: get (35h) and set (25h) an interrupt vector; anything else stops.
dos_call:
        cmp     ah, 25h
        je      .set
        cmp     ah, 35h
        je      .get
        push    ax
        xor     ax, ax
        mov     ds, ax
        pop     word [UNKNOWN_CALL]
        mov     word [STATE], 5
        jmp     halt
.set:   push    es
        push    bx
        xor     bx, bx
        mov     es, bx
        mov     bl, al
        shl     bx, 2
        cli
        mov     [es:bx], dx
        mov     [es:bx + 2], ds
        inc     word [es:SET_CALLS]
        pop     bx
        pop     es
        iret
.get:   push    ds
        push    si
        xor     bx, bx
        mov     ds, bx
        mov     bl, al
        shl     bx, 2
        les     bx, [bx]
        inc     word [SET_CALLS + 2]
        pop     si
        pop     ds
        iret

loader_end:
        align   512, db 0
loader_sectors  equ     ($ - main) / 512
program_lba     equ     1 + loader_sectors
program:
        incbin  COM
program_size    equ     $ - program
program_sectors equ     (program_size + 511) / 512
        ; A 1.44 MB floppy.
        times   1474560 - ($ - $$) db 0
