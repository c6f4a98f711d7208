-- Databases made before the procedures were numbered under a lock: the
-- numbering row of each institute and financial year.
CREATE TABLE TPRN_NUMERAZIONI (
  IDWGID            INTEGER NOT NULL,
  IPRNESERCIZIOFIN  INTEGER NOT NULL,
  DPRNULTIMO        TIMESTAMP,
  CONSTRAINT PK_TPRN_NUMERAZIONI PRIMARY KEY (IDWGID, IPRNESERCIZIOFIN)
);
