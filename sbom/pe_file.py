"""What a Windows PE file (PE32 or PE32+) says of itself: its word size, its
subsystem and the DLLs it imports. Bytes in, facts out."""
import struct
from dataclasses import dataclass

SUBSYSTEMS = {1: "native", 2: "windows-gui", 3: "windows-console"}
MACHINES = {0x14C: 32, 0x8664: 64}


@dataclass
class PeFacts:
    word_size: int
    subsystem: str
    is_dll: bool
    imports: list


class NotPe(ValueError):
    pass


def read(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        raise NotPe("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise NotPe("no PE signature")
    machine, sections, optional_size, characteristics = struct.unpack_from("<HH12xHH", data, pe + 4)
    if machine not in MACHINES:
        raise NotPe(f"unknown machine {machine:#x}")
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    import_rva = struct.unpack_from("<I", data, directories + 8)[0]

    table = optional + optional_size
    spans = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(sections)]

    def offset(rva):
        for size, start, raw_size, raw in spans:
            if start <= rva < start + max(size, raw_size):
                return raw + rva - start
        raise NotPe(f"RVA {rva:#x} lies in no section")

    imports = []
    if import_rva:
        at = offset(import_rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", data, at)
            if not any(descriptor):
                break
            name = offset(descriptor[3])
            imports.append(data[name:data.index(b"\0", name)].decode("ascii"))
            at += 20
    return PeFacts(MACHINES[machine], SUBSYSTEMS.get(subsystem, str(subsystem)),
                   bool(characteristics & 0x2000), imports)
