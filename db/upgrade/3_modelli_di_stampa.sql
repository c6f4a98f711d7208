-- Databases made before the prints were shipped, or with an older text of
-- them: the program's own templates, print categories and registrations are
-- written again (the school's customised copies are left as they are).
INPUT 'schema/65_purchase_templates.sql';
INPUT 'schema/66_avcp_template.sql';
