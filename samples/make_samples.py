#!/usr/bin/env python3
"""Writes the sample spools shipped with spooltab into this folder.

Legacy report output in both spool forms: the ".spool" container (a 4-byte
lead-in, then the header and the text, each after a 32-bit little-endian
length) and the ".txt" form (first line the header, the rest the text).
Text is code page 1252 with CR LF line ends; a line ending in a form feed
ends its page.

Deterministic: the same bytes on every run. Standard library only.
Usage: make_samples.py          write the samples
       make_samples.py --check  exit 1 when a committed sample differs
"""

import datetime
import pathlib
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
FF = "\x0c"
MAX_COLUMNS = 132
MAX_BYTES = 40 * 1024


class Rng:
    """A small linear congruential generator: the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % 2**64
        return (self.state >> 33) % n

    def pick(self, items):
        return items[self.below(len(items))]


def euro(cents):
    """Italian money: 1.234,56"""
    return f"{cents // 100:,}".replace(",", ".") + f",{cents % 100:02d}"


def encode(text):
    return text.encode("cp1252")


def quoted(item):
    """One header item in double quotes, a quote inside doubled."""
    return '"' + item.replace('"', '""') + '"'


def text_block(pages):
    """Pages of lines as CR LF text; the last line of each page ends in a form feed."""
    lines = []
    for page in pages:
        lines.extend(page[:-1])
        lines.append(page[-1].rstrip(" ") + FF)
    return "".join(line.rstrip(" ") + "\r\n" for line in lines)


def spool_container(lead_in, header, text):
    h, t = encode(header), encode(text)
    return lead_in + struct.pack("<i", len(h)) + h + struct.pack("<i", len(t)) + t


def txt_file(header, text):
    return encode(header + "\r\n" + text)


# --- Registro fatture emesse -------------------------------------------------

CUSTOMERS = [
    ("Bar Pasticceria Caffè Centrale", "02345678901"),
    ("Trattoria «Da Nino» di Rossi N.", "03456789012"),
    ("Società Agricola Le Querce s.s.", "04567890123"),
    ("Ferramenta Cantù & C. s.n.c.", "05678901234"),
    ("Hotel Città di Forlì S.p.A.", "06789012345"),
    ("Gelateria Perché No? di Bonfà", "07890123456"),
    ("Panificio Niccolò Pirrò", "08901234567"),
    ("Osteria dell'Angelo s.r.l.", "09012345678"),
    ("Supermercato Più Conad Lugo", "01122334455"),
    ("Enoteca Sant'Agata di Mazzà E.", "02233445566"),
    ("Cooperativa Facchini Imolesi", "03344556677"),
    ("Albergo Ristorante Bellavista", "04455667788"),
]
PAYMENTS = ["Rimessa diretta", "RiBa 30 gg f.m.", "RiBa 60 gg f.m.", "Bonifico 30 gg", "Contanti"]
RATES = [22, 22, 22, 10, 10, 4]


def invoice_register():
    rng = Rng(2024)
    rule = "-" * MAX_COLUMNS
    columns = (f"{'N° fatt.':<9}{'Data':<11}{'Cliente':<33}{'Partita IVA':<13}"
               f"{'Imponibile €':>13}{'Aliq.':>7}{'Imposta €':>12}{'Totale €':>13}  {'Pagamento':<16}")
    pages = []
    number = 1
    totals = {"imponibile": 0, "imposta": 0}
    for page_no in range(1, 5):
        title = f"DITTA ROSSI & FIGLI S.R.L.{'REGISTRO FATTURE EMESSE - ANNO 2024':^82}Pag. {page_no:>4}"
        # The first page starts by resetting the printer and switching it
        # to condensed print, as the old report program did.
        lead = "\x1b@\x0f" if page_no == 1 else ""
        page = [lead + title,
                f"Via dell'Artigianato, 12 - 40026 Imola (BO)   P.IVA 01234567890{'Stampato il 15/01/2025':>50}",
                "", rule, columns, rule]
        page_taxable = page_tax = 0
        for _ in range(40):
            date = datetime.date(2024, 1, 2) + datetime.timedelta(days=(number - 1) * 363 // 160)
            customer, vat_no = rng.pick(CUSTOMERS)
            rate = rng.pick(RATES)
            taxable = 5000 + rng.below(480000)
            tax = (taxable * rate + 50) // 100
            page.append(f"{number:>6}/A  {date:%d/%m/%Y} {customer:<32} {vat_no:<12}"
                        f"{euro(taxable):>13}{rate:>6}%{euro(tax):>12}{euro(taxable + tax):>13}  "
                        f"{rng.pick(PAYMENTS):<16}")
            number += 1
            page_taxable += taxable
            page_tax += tax
        totals["imponibile"] += page_taxable
        totals["imposta"] += page_tax
        page += [rule,
                 f"{'Riporto a pagina successiva':<66}{euro(totals['imponibile']):>13}{'':>7}"
                 f"{euro(totals['imposta']):>12}{euro(totals['imponibile'] + totals['imposta']):>13}"]
        pages.append(page)
    # A short last page: the totals line and the end-of-print mark.
    pages.append([f"{'TOTALE GENERALE ANNO 2024':<66}{euro(totals['imponibile']):>13}{'':>7}"
                  f"{euro(totals['imposta']):>12}{euro(totals['imponibile'] + totals['imposta']):>13}",
                  f"{'*** FINE STAMPA ***':^{MAX_COLUMNS}}".rstrip()])
    header = ",".join([
        "JOB=FATT0412", "UTENTE=contab",
        quoted("TITOLO=Registro fatture emesse 2024"),
        quoted("MODULO=132 colonne, 66 righe"),
        "STAMPANTE=PRT01", "COPIE=1",
        quoted('NOTA=stampa "definitiva" di fine anno'),
        "UFFICIO=Contabilità",
    ])
    return spool_container(b"\x01\x00\x00\x00", header, text_block(pages))


# --- Elenco cedolini -------------------------------------------------------

EMPLOYEES = {
    "Produzione": [("Bonfà Niccolò", "Operaio 4° liv."), ("Cantù Elisa", "Operaia 3° liv."),
                   ("Pirrò Mosè", "Operaio 5° liv."), ("D'Angelo Luca", "Capoturno 6° liv."),
                   ("Zanè Giulia", "Operaia 4° liv."), ("Ferri Noè", "Operaio 3° liv."),
                   ("Mazzà Tiziana", "Operaia 4° liv."), ("Rinaldi Nicolò", "Operaio 2° liv."),
                   ("Santoro Ilaria", "Operaia 3° liv."), ("Gentile Andrea", "Operaio 4° liv.")],
    "Amministrazione": [("Rossi Maria Luisa", "Impiegata 6° liv."), ("Bianchi Sergio", "Impiegato 5° liv."),
                        ("Colombo Chiara", "Impiegata 4° liv."), ("Esposito Raffaella", "Quadro"),
                        ("Ricci Tommaso", "Impiegato 3° liv.")],
    "Magazzino e logistica": [("Romano Pietro", "Magazziniere 4° liv."), ("Greco Fabio", "Carrellista 3° liv."),
                              ("Bruno Lucia", "Impiegata 4° liv."), ("Gallo Davide", "Autista 4° liv."),
                              ("Conti Simone", "Magazziniere 3° liv."), ("Marino Sofia", "Impiegata 3° liv.")],
}


def tax_code(name, rng):
    """Something shaped like an Italian tax code, made up from the name."""
    def letters(word):
        word = word.upper().translate(str.maketrans("ÀÈÉÌÒÙ'", "AEEIOU ")).replace(" ", "")
        consonants = [c for c in word if c not in "AEIOU"]
        vowels = [c for c in word if c in "AEIOU"]
        return "".join(consonants + vowels + ["X"] * 3)[:3]
    surname, first = name.split(" ", 1)
    return (letters(surname) + letters(first) + f"{60 + rng.below(40):02d}" + rng.pick("ABCDEHLMPRST")
            + f"{1 + rng.below(28):02d}" + "D704" + chr(ord("A") + rng.below(26)))


def payroll():
    rng = Rng(1224)
    rule = "=" * 118
    columns = (f"{'Matr.':<7}{'Cognome e nome':<22}{'Qualifica':<22}{'Ore':>6}{'Lordo €':>12}"
               f"{'Contributi €':>14}{'IRPEF €':>11}{'Addiz. €':>10}{'Netto €':>12}")
    pages = []
    grand = [0, 0, 0, 0, 0]
    badge = 1001
    for page_no, (department, people) in enumerate(EMPLOYEES.items(), start=1):
        # Bold on and off around the company name (ESC E / ESC F).
        page = [f"\x1bEMECCANICA SAVIO S.P.A.\x1bF{'ELENCO CEDOLINI - DICEMBRE 2024':^72}Pag. {page_no:>3}",
                f"Reparto: {department:<40}{'Periodo di paga: 01/12/2024 - 31/12/2024':>69}",
                rule, columns, rule]
        sums = [0, 0, 0, 0, 0]
        for name, role in people:
            hours = 168 + rng.below(5) * 8
            gross = 180000 + rng.below(220000)
            social = gross * 919 // 10000
            irpef = (gross - social) * (23 + rng.below(12)) // 100
            local = (gross - social) * 2 // 100
            net = gross - social - irpef - local
            page.append(f"{badge:<7}{name:<22}{role:<22}{hours:>6}{euro(gross):>12}{euro(social):>14}"
                        f"{euro(irpef):>11}{euro(local):>10}{euro(net):>12}")
            page.append(f"{'':<7}Cod. fiscale {tax_code(name, rng)}   IBAN IT60 X054 2811 1010 0000 0{badge:06d}")
            badge += 1
            for i, v in enumerate((hours, gross, social, irpef, local)):
                sums[i] += v
        net_sum = sums[1] - sums[2] - sums[3] - sums[4]
        page += [rule,
                 f"{'Totale reparto ' + department:<51}{sums[0]:>6}{euro(sums[1]):>12}{euro(sums[2]):>14}"
                 f"{euro(sums[3]):>11}{euro(sums[4]):>10}{euro(net_sum):>12}",
                 "",
                 # The old program aligned its notes with a tab.
                 "Note:\ttredicesima mensilità liquidata nel cedolino di dicembre"]
        pages.append(page)
        for i in range(5):
            grand[i] += sums[i]
    net = grand[1] - grand[2] - grand[3] - grand[4]
    pages.append([f"{'TOTALE AZIENDA':<51}{grand[0]:>6}{euro(grand[1]):>12}{euro(grand[2]):>14}"
                  f"{euro(grand[3]):>11}{euro(grand[4]):>10}{euro(net):>12}"])
    header = " ".join([
        "JOB=PAGHE1224", "UTENTE=paghe",
        quoted("TITOLO=Elenco cedolini, dicembre 2024"),
        quoted("AZIENDA=Meccanica Savio S.p.A."),
        quoted('MODULO="Paghe" 132 col.'),
        "RISERVATO",
        "STAMPANTE=PRT02",
    ])
    return spool_container(b"SPL\x02", header, text_block(pages))


# --- Inventario di magazzino --------------------------------------------------

ARTICLES = [
    ("Caffè in grani miscela bar", "kg"), ("Tè verde «Sencha» 100 g", "cf"), ("Farina di grano tenero tipo 00", "kg"),
    ("Olio extravergine d'oliva 1 l", "bt"), ("Zucchero semolato", "kg"), ("Panna da cucina (conservare a 4°C)", "cf"),
    ("Passata di pomodoro 700 g", "bt"), ("Parmigiano Reggiano 24 mesi", "kg"), ("Acqua minerale frizzante 1,5 l", "cs"),
    ("Vino Sangiovese di Romagna DOC", "bt"), ("Piadina romagnola già pronta", "cf"), ("Tovaglioli carta 2 veli", "cf"),
    ("Detergente piatti professionale", "ta"), ("Sale marino di Cervia", "kg"), ("Cioccolato fondente 70%", "kg"),
    ("Liquore all'amarena «Nonna Pà»", "bt"), ("Gelato fiordilatte (a -18°C)", "vs"), ("Pasta all'uovo tagliatelle", "kg"),
]
LOCATIONS = ["A-01-1", "A-01-2", "A-02-1", "B-03-2", "B-04-1", "C-01-3", "CELLA-1", "CELLA-2"]


def stock_report():
    rng = Rng(3112)
    rule = "-" * 112
    columns = (f"{'Codice':<10}{'Descrizione':<38}{'U.M.':<6}{'Giacenza':>10}{'Costo medio €':>15}"
               f"{'Valore €':>14}  {'Ubicazione':<10}")
    pages = []
    total = 0
    code = 10010
    for page_no in range(1, 5):
        page = [f"MAGAZZINO CENTRALE - FORLÌ{'INVENTARIO DI MAGAZZINO AL 31/12/2024':^72}Pag. {page_no:>3}",
                f"Criterio di valorizzazione: costo medio ponderato{'Data stampa: 02/01/2025':>63}",
                rule, columns, rule]
        for _ in range(36):
            article, unit = rng.pick(ARTICLES)
            quantity = 1 + rng.below(900)
            cost = 50 + rng.below(3000)
            value = quantity * cost
            page.append(f"{'ART' + str(code):<10}{article:<38}{unit:<6}{quantity:>10}{euro(cost):>15}"
                        f"{euro(value):>14}  {rng.pick(LOCATIONS):<10}")
            code += 10
            total += value
        page += [rule, f"{'Valore progressivo':<79}{euro(total):>14}"]
        if page_no < 4:
            page.append("- segue -")
        pages.append(page)
    # The old program sent the form feed of page 2 without a line end, so the
    # heading of page 3 shares its line: a form feed inside a line is an
    # ordinary character, and pages 2 and 3 show as one.
    pages[1][-1] += FF + pages[2][0]
    pages[1] += pages[2][1:]
    del pages[2]
    pages.append([f"{'VALORE TOTALE DEL MAGAZZINO':<79}{euro(total):>14}"])
    header = ",".join([
        "REPORT=INV01",
        quoted("TITOLO=Inventario di magazzino al 31/12/2024"),
        quoted("DEPOSITO=Magazzino centrale, Forlì"),
        "UTENTE=magazzino",
        quoted('NOTA=valori al "costo medio"'),
    ])
    return txt_file(header, text_block(pages))


# --- Pagina di prova ------------------------------------------------------------

def test_page():
    pages = [["Prova di stampa - caratteri: à è é ì ò ù € « » °", "Fine pagina 1"],
             ["Pagina 2: ultima riga"]]
    header = 'JOB=PROVA,"TITOLO=Pagina di prova"'
    return txt_file(header, text_block(pages))


SAMPLES = {
    "fatture_2024.spool": invoice_register,
    "cedolini.spool": payroll,
    "inventario.txt": stock_report,
    "prova.txt": test_page,
}


def text_lines(name, data):
    """The spool text of a sample, as lines."""
    if name.endswith(".spool"):
        (h,) = struct.unpack_from("<i", data, 4)
        (t,) = struct.unpack_from("<i", data, 8 + h)
        text = data[12 + h:12 + h + t]
        assert len(data) == 12 + h + t, name
    else:
        text = data.split(b"\r\n", 1)[1]
    assert text.endswith(b"\r\n"), name
    return text[:-2].split(b"\r\n")


def check_shape(name, data):
    """What every sample promises: small, at most 132 columns, CR LF only."""
    assert len(data) < MAX_BYTES, f"{name}: {len(data)} bytes"
    lines = text_lines(name, data)
    for line in lines:
        shown = line[:-1] if line.endswith(b"\x0c") else line
        assert len(shown) <= MAX_COLUMNS, f"{name}: a line of {len(shown)} columns"
        assert b"\r" not in line and b"\n" not in line and b"\0" not in line, name
    pages = sum(1 for line in lines if line.endswith(b"\x0c"))
    if name != "prova.txt":
        assert 3 <= pages <= 6, f"{name}: {pages} pages"
        assert any(b >= 0x80 for b in data), name


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, make in SAMPLES.items():
        data = make()
        check_shape(name, data)
        path = HERE / name
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(name)
        else:
            path.write_bytes(data)
    if stale:
        print("samples out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
