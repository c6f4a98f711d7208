#!/usr/bin/python3
"""Writes avcp.xlsx, the template of the yearly publication's spreadsheet.

The export writes two data files: Intestazione (one row, the title in Row1)
and avcp (one row per published contract). Run this after changing the
layout and commit the workbook it writes next to this script.
"""
import os
import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "AVCP"

columns = [  # heading, field, width, number format
    ("CIG", "CIG", 14, None),
    ("Codice fiscale stazione appaltante", "Codice_fiscale", 18, None),
    ("Denominazione stazione appaltante", "Denominazione", 30, None),
    ("Oggetto", "Oggetto", 40, None),
    ("Procedura di scelta del contraente", "Procedura_scelta", 30, None),
    ("Partecipanti", "Partecipanti", 40, None),
    ("Aggiudicatari", "Aggiudicatari", 40, None),
    ("Importo di aggiudicazione", "Importo_aggiudicazione", 16, '#,##0.00'),
    ("Data inizio", "Data_inizio", 12, 'dd/mm/yyyy'),
    ("Data fine", "Data_fine", 12, 'dd/mm/yyyy'),
    ("Somme liquidate", "Somme_liquidate", 16, '#,##0.00'),
]
thin = Side(style="thin", color="FF808080")
box = Border(left=thin, right=thin, top=thin, bottom=thin)
last = openpyxl.utils.get_column_letter(len(columns))

ws["A1"] = "{{Intestazione.Row1}}"
ws["A1"].font = Font(bold=True, size=14)
ws["A1"].alignment = Alignment(wrap_text=True, vertical="top")
ws.merge_cells(f"A1:{last}1")
ws.row_dimensions[1].height = 40

for i, (heading, field, width, fmt) in enumerate(columns, start=1):
    letter = openpyxl.utils.get_column_letter(i)
    ws.column_dimensions[letter].width = width
    head = ws.cell(row=3, column=i, value=heading)
    head.font = Font(bold=True)
    head.fill = PatternFill("solid", fgColor="FFDDEBF7")
    head.alignment = Alignment(wrap_text=True, vertical="center", horizontal="center")
    head.border = box
    data = ws.cell(row=4, column=i, value="{{avcp.%s}}" % field)
    data.alignment = Alignment(wrap_text=True, vertical="top")
    data.border = box
    if fmt:
        data.number_format = fmt

ws["G5"] = "Totale"
ws["G5"].font = Font(bold=True)
ws["G5"].alignment = Alignment(horizontal="right")
for letter in ("H", "K"):
    ws[f"{letter}5"] = f"=SUM({letter}4:{letter}4)"
    ws[f"{letter}5"].number_format = '#,##0.00'
    ws[f"{letter}5"].font = Font(bold=True)

ws.freeze_panes = "A4"
ws.print_title_rows = "3:3"
ws.page_setup.orientation = "landscape"
ws.page_setup.fitToWidth = 1
ws.page_setup.fitToHeight = 0
ws.sheet_properties.pageSetUpPr.fitToPage = True

wb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "avcp.xlsx"))
