-- Sample database of an aquarium and pond supplies wholesaler: customers, their orders,
-- the order lines (items), the parts catalogue and a fish-species list with notes and
-- pictures. The same script builds the SQLite file and the PostgreSQL test database; on
-- PostgreSQL the loader first creates the domains CURRENCY, MEMO and GRAPHIC.

CREATE TABLE CUSTOMER (
    CustNo          INTEGER NOT NULL PRIMARY KEY,
    Company         VARCHAR(40) NOT NULL,
    Contact         VARCHAR(30),
    Addr1           VARCHAR(40),
    Addr2           VARCHAR(40),
    City            VARCHAR(30),
    State           VARCHAR(20),
    Zip             VARCHAR(10),
    Country         VARCHAR(20),
    Phone           VARCHAR(20),
    FAX             VARCHAR(20),
    TaxRate         REAL,
    LastInvoiceDate TIMESTAMP
);

CREATE TABLE PARTS (
    PartNo      INTEGER NOT NULL PRIMARY KEY,
    VendorNo    INTEGER NOT NULL,
    Description VARCHAR(40) NOT NULL,
    OnHand      INTEGER,
    OnOrder     INTEGER,
    Cost        CURRENCY,
    ListPrice   CURRENCY
);

CREATE TABLE ORDERS (
    OrderNo       INTEGER NOT NULL PRIMARY KEY,
    CustNo        INTEGER NOT NULL REFERENCES CUSTOMER (CustNo),
    SaleDate      DATE,
    ShipDate      TIMESTAMP,
    EmpNo         SMALLINT,
    ShipToContact VARCHAR(30),
    ShipVIA       VARCHAR(10),
    Terms         VARCHAR(10),
    PaymentMethod VARCHAR(10),
    ItemsTotal    CURRENCY,
    TaxRate       REAL,
    Freight       CURRENCY,
    AmountPaid    CURRENCY
);

CREATE TABLE ITEMS (
    OrderNo  INTEGER NOT NULL REFERENCES ORDERS (OrderNo),
    ItemNo   INTEGER NOT NULL,
    PartNo   INTEGER NOT NULL REFERENCES PARTS (PartNo),
    Qty      INTEGER,
    Discount REAL,
    PRIMARY KEY (OrderNo, ItemNo)
);

CREATE TABLE BIOLIFE (
    "Species No"   INTEGER NOT NULL PRIMARY KEY,
    Category       VARCHAR(15),
    Common_Name    VARCHAR(30),
    "Species Name" VARCHAR(40),
    "Length (cm)"  NUMERIC(7, 1),
    Length_In      REAL,
    Notes          MEMO,
    Graphic        GRAPHIC
);

CREATE INDEX ORDERS_CUSTNO ON ORDERS (CustNo);
CREATE INDEX ORDERS_SALEDATE ON ORDERS (SaleDate);
CREATE INDEX ITEMS_PARTNO ON ITEMS (PartNo);
CREATE INDEX CUSTOMER_COMPANY ON CUSTOMER (Company);

-- The tables under their file names as well, for statements that name them that way
-- (SELECT ... FROM "ORDERS.DB").
CREATE VIEW "CUSTOMER.DB" AS SELECT * FROM CUSTOMER;
CREATE VIEW "ORDERS.DB" AS SELECT * FROM ORDERS;
CREATE VIEW "ITEMS.DB" AS SELECT * FROM ITEMS;
CREATE VIEW "PARTS.DB" AS SELECT * FROM PARTS;
CREATE VIEW "BIOLIFE.DB" AS SELECT * FROM BIOLIFE;
